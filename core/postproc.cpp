#include "postproc.hpp"
