#pragma once

// How a validator made by the factory is set up.
struct ValidatorOptions {
    bool required = false;
};
