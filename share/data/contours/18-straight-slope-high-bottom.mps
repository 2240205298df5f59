QELCONTOUR18
Straight Slope, High Bottom
