#include "protocol/ApplicationModel.h"
