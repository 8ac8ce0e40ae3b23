#pragma once

// The map tests open their session as the layer tests do.
#include "../layers/TestSession.h"
