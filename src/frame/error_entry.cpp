// TakeErrorFlag: a command like the others, through the argument list; and
// GetLastErrorMessage, which reads the reason beside the flag without touching it.
#include "frame/command_args.h"
#include "frame/failure_message.h"
#include "orvenna/designer.h"

namespace orvenna {

void handleTakeErrorFlag(CommandArgs& args) {
    args.rewind();
    const bool flag = errorFlag();
    errorFlag() = false;
    // The reason of a flag just taken stays readable until the next command.
    if (flag) failureTaken();
    args.setResultBoolean(flag);
}

} // namespace orvenna

ORVENNA_API bool TakeErrorFlag(void) {
    orvenna::CommandArgs& args = orvenna::commandArgs();
    args.clear();
    orvenna::handleTakeErrorFlag(args);
    return args.takeResultBoolean();
}

ORVENNA_API const char* GetLastErrorMessage(void) { return orvenna::lastFailureMessage(); }
