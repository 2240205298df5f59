QELCONTOUR19
Straight Slope, High Top
