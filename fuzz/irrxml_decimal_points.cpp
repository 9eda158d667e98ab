// irrXML's float parser names the decimal points, which irrlicht defines
// outside the XML reader (setup.sh adds the same for the Windows builds).
#include "irrString.h"

namespace irr {
namespace core {
irr::core::stringc LOCALE_DECIMAL_POINTS(".");
}  // namespace core
}  // namespace irr
