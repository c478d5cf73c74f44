// The driver's calls that are made of its others, written once for every platform.
#include "driver.h"

namespace driver {

void Desktop::tapKey(const std::string& keysymName) {
    keyDown(keysymName);
    keyUp(keysymName);
}

void Desktop::click(int rootX, int rootY, int button) {
    pressAt(rootX, rootY, button);
    releaseAt(rootX, rootY, button);
}

} // namespace driver
