QELCONTOUR21
Straight Slope, High Left
