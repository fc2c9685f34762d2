#include "plataforma.hpp"
#ifndef _WIN32
#endif
