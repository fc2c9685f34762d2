#pragma once
// The system's general error type. Every message is meant for the user, in Portuguese,
// and names the value, field or path at fault.
#include <stdexcept>
#include <string>

namespace talvora {

class Erro : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace talvora
