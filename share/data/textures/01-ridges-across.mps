QELTEXTURE1
Ridges Across
