#include "car/car.h"

// The frame drawing and the start-up with its window go here.
void TProg::Start() {}
void TProg::Render() {}
