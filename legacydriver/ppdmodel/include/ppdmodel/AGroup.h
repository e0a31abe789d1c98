// One "*OpenGroup" ... "*CloseGroup" section. It holds UI blocks, constraints
// and bare keyword recorders by value and writes them in the order of the
// Add calls. The pointers AddUI and AddKeyWordRecorder return stay valid as
// long as the group lives; copies are deep and keep the order.
#ifndef PPDMODEL_AGROUP_H
#define PPDMODEL_AGROUP_H

#include <ppdmodel/AConstrain.h>
#include <ppdmodel/AUI.h>

#include <list>
#include <vector>

namespace PPD {

class AGroup {
public:
    // The name's value is the group keyword, its translation the display text.
    explicit AGroup(AStringValue const& name);
    AGroup(AGroup const& other);
    AGroup& operator=(AGroup const& other);
    AGroup(AGroup&&) noexcept = default;
    AGroup& operator=(AGroup&&) noexcept = default;
    ~AGroup();

    // The caller fills the block or recorder through the pointer.
    AUI* AddUI(AWord const& word, AUI::Kind kind);
    void AddConstraint(AQVString const& keyword1, AQVString const& keyword2, AQVString const& option1,
                       AQVString const& option2, bool nonUI);
    AKeyWordRecorder* AddKeyWordRecorder(AQVString const& keyword);

    std::list<AUI> const& GetUIs() const { return fUIs; }
    AStringValue const& GetName() const { return fName; }

    // Constraints first; the recorders only when every constraint passed, the
    // UI blocks only when the recorders passed too; the name always.
    bool Validate(IStatusReporter& reporter) const;
    std::ostream& Write(std::ostream& out, AQVString const& linePrefix) const;

    void Swap(AGroup& other) noexcept;

private:
    AStringValue fName;
    // Lists whose elements never move, so that fOrder can point into them.
    std::list<AUI> fUIs;
    std::list<AConstrain> fConstraints;
    std::list<AKeyWordRecorder> fRecorders;
    std::vector<IWritable const*> fOrder;  // owns nothing
};

}  // namespace PPD

#endif
