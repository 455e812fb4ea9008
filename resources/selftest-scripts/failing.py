import vro

vro.add_line(0, 0, 10, 10)
vro.add_line(0, 0, 20, 20)
raise ValueError("boom")
