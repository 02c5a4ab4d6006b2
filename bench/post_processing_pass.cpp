#include "bench/post_processing_pass.h"

void PostProcessingPass::setUp() {}
void PostProcessingPass::begin() {}
void PostProcessingPass::render() {}
void PostProcessingPass::release() {}
