// The panel object.
#include "panel/UnitPanel.h"

TPanel Panel;
