#pragma once

// Marks the tile source of the Google layer.
class IGoogleProvider {
public:
    virtual ~IGoogleProvider() = default;
};
