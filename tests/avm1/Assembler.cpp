#include "Assembler.h"
