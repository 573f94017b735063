#include "test_watchdog.h"
