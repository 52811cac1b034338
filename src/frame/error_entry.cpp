// TakeErrorFlag: a command like the others, through the argument list.
#include "frame/command_args.h"
#include "orvenna/designer.h"

namespace orvenna {

void handleTakeErrorFlag(CommandArgs& args) {
    args.rewind();
    const bool flag = errorFlag();
    errorFlag() = false;
    args.setResultBoolean(flag);
}

} // namespace orvenna

ORVENNA_API bool TakeErrorFlag(void) {
    orvenna::CommandArgs& args = orvenna::commandArgs();
    args.clear();
    orvenna::handleTakeErrorFlag(args);
    return args.takeResultBoolean();
}
