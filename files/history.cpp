#include "files/history.h"
