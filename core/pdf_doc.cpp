#include "pdf_doc.hpp"
