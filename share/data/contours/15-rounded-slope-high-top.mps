QELCONTOUR15
Rounded Slope, High Top
