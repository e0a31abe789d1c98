// A constraint between a choice of one main keyword and a choice of another,
// always written in both directions: "*UIConstraints: *K1 O1 *K2 O2" and
// "*UIConstraints: *K2 O2 *K1 O1" ("NonUIConstraints" with the non-UI flag).
// An empty option stands for the keyword as a whole. Nothing is checked on
// construction.
#ifndef PPDMODEL_ACONSTRAIN_H
#define PPDMODEL_ACONSTRAIN_H

#include <ppdmodel/AKeyWordRecorder.h>

namespace PPD {

class AConstrain : public AKeyWordRecorder {
public:
    // Both keywords first, then both options; keywords without their "*".
    AConstrain(AQVString const& keyword1, AQVString const& keyword2, AQVString const& option1, AQVString const& option2,
               bool nonUI);
    // Null pointers give empty strings.
    AConstrain(char const* keyword1, char const* keyword2, char const* option1, char const* option2, bool nonUI);
    AConstrain(char const* keyword1, char const* keyword2, AQVString const& option1, AQVString const& option2,
               bool nonUI);
    ~AConstrain() override;

private:
    void AddConstraintPair(AQVString const& keyword1, AQVString const& keyword2, AQVString const& option1,
                           AQVString const& option2);
};

}  // namespace PPD

#endif
