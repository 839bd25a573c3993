#include "core/uAppEvents.h"
