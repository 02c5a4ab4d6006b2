#pragma once
#include <stdexcept>

// A database that cannot be opened, read or written.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
