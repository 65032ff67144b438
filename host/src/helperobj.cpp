/*
 * Defines the helper object's destructor, which does no work of its own.
 */
#include "host/helperobj.h"

HelperObject::~HelperObject() {}
