import vro

vro.add_line(0, 0, 1, 1)
while True:
    pass
