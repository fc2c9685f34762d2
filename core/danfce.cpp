#include "danfce.hpp"
