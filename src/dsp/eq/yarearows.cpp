#include "dsp/eq/yarearows.h"

YAreaRow::YAreaRow() : Name("Undefined") {}

YAreaRow::~YAreaRow() = default;
