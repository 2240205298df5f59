QELCONTOUR20
Straight Slope, High Right
