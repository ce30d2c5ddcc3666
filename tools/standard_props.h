// The properties the device-tree core defines for any node (the names and
// patterns of dt-schema's core schemas): check leaves them alone.
#ifndef STANDARD_PROPS_H
#define STANDARD_PROPS_H

#include <string>

// True for a property every device node may carry whatever its binding:
// reg, status, interrupts, pinctrl-N, *-supply, *-gpios, clocks, ...
bool is_standard_property(const std::string &name);

#endif
