#include "formatting.hpp"
