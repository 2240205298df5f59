QELCONTOUR14
Rounded Slope, High Bottom
