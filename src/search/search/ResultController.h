#pragma once

#include "search/search/ResultControllerBase.h"

// The answer reader of the proximity searches: the same reading as the base.
class ResultController : public ResultControllerBase {
public:
    using ResultControllerBase::ResultControllerBase;
};
