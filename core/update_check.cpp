#include "update_check.hpp"
