#pragma once

// A row condition: a comparison, an AND or OR group, or a fixed text.
class IPredicate {
public:
    virtual ~IPredicate() = default;
};
