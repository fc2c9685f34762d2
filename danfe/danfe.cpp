#include "danfe.hpp"
