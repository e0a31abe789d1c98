// The QLM renderer of the printers that take a flow file before every job:
// one file of printer data per device subtype, kept in the driver bundle's
// resources ("FlowFiles"), sent unchanged; printers of subtype 1 then get a
// set-offsets command made from the template "DataFiles" /
// "Brask_set_offsets.pcl" and the printer's print offsets in 1/2400 inch.
// The flow file always goes out: no file outside the bundle can turn it off.
#ifndef RENDER_AFLOWFILEQLMRENDERER_H
#define RENDER_AFLOWFILEQLMRENDERER_H

#include "render/AQLMRenderer.h"

#include <optional>
#include <string>

class AFlowFileQLMRenderer : public AQLMRenderer {
public:
    // The flow file of the device subtype, the set-offsets command for
    // subtype 1 when the device-management plug-in knows the printer, then
    // the begin-job commands. AQVNotReadyException "Cannot determine the
    // flow file needed" (subtype neither 1 nor 2), "Cannot get the flow file
    // data", "Cannot get set offsets command data" (template missing,
    // unreadable, not UTF-8 or empty); nothing is sent before the first two.
    void StartJob() override;

    // The set-offsets command for the printer, or nothing when the plug-in
    // gives no model information or the filled template is not ASCII. The
    // offsets (the description's defaults, replaced by the plug-in's, both
    // in tenths of a millimetre) go out in dots of 1/2400 inch; one that
    // moves the print by more than the model's outer disc diameter raises
    // AQVBadParameterException.
    std::optional<std::string> BuildSetOffsetsCommand();

protected:
    AFlowFileQLMRenderer() = default;
    ~AFlowFileQLMRenderer() override = default;

    // "begin-job initial-reset", "begin-job pjl-job-header", "begin-job
    // common-header", "begin-job pcl-job-header"; a missing group raises.
    CommandKeys GetBeginJobCommands() override;

private:
    // The bytes of a resource file of the bundle; nothing when it cannot be
    // read.
    std::optional<std::string> ReadResource(char const* folder, char const* name) const;
};

#endif
