#include "protocol/model/ApplicationModel.h"
