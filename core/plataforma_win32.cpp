#include "plataforma.hpp"
#ifdef _WIN32
#endif
