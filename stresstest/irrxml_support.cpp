// HACK: the irrXML reader is built from irrlicht's sources without
// Irrlicht.cpp, which defines the decimal points its float parser accepts;
// the library then fails to link. Defined here with irrlicht's own value.
#include <irrString.h>

namespace irr {
namespace core {
extern irr::core::stringc LOCALE_DECIMAL_POINTS;
irr::core::stringc LOCALE_DECIMAL_POINTS(".");
} // namespace core
} // namespace irr
