#pragma once
// The STL import's embedded pictures (":/stl/images/..."), registered once
// before the first use (the library is static).
void stlUiInitResources();
