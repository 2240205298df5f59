QELCONTOUR12
Rounded Slope, High Right
