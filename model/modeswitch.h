#pragma once

#include "model/sourcemode.h"

#include <stdexcept>

namespace zuv {

// Raised by a step of leaving or preparing a mode that cannot be carried out; the clean-up
// reports it and stops there.
class ModeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Leaves the current source mode and prepares the graph for the next one (FilterCleanup). The
// caller sets SourceMode itself once its graph is built.
class ModeSwitch {
public:
    virtual ~ModeSwitch() = default;
    // False when a step failed; the message was shown and the steps done so far stay done.
    virtual bool FilterCleanup(SourceMode target) = 0;
};

} // namespace zuv
