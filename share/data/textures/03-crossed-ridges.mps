QELTEXTURE3
Crossed Ridges
