#include "codigos_barras.hpp"
