QELCONTOUR13
Rounded Slope, High Left
