#pragma once

// An operand of a condition: a column or a value.
class IExpression {
public:
    virtual ~IExpression() = default;
};
