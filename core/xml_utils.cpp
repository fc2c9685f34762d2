#include "xml_utils.hpp"
