#include "processor.hpp"
