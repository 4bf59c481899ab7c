# Loads the SpriteFrames resource named by ZARVEL_TRES (a res:// path) as a game does and
# writes each animation's frames, as Godot draws their AtlasTextures (the region of the
# atlas at the margin's offset, in a texture of the frame's size), into ZARVEL_OUT as
# NAME_INDEX.png ("/" in names as "_"); prints one line "ANIMATIONS " and a JSON object of
# each animation's frame count, speed and loop.
extends SceneTree

func _init():
	var frames = load(OS.get_environment("ZARVEL_TRES"))
	var out = OS.get_environment("ZARVEL_OUT")
	var summary = {}
	if frames == null:
		print("ANIMATIONS null")
		quit()
		return
	for name in frames.get_animation_names():
		var count = frames.get_frame_count(name)
		for i in range(count):
			var texture = frames.get_frame(name, i)
			var size = texture.get_size()
			var image = Image.new()
			image.create(int(size.x), int(size.y), false, Image.FORMAT_RGBA8)
			var atlas = texture.atlas.get_data()
			atlas.convert(Image.FORMAT_RGBA8)
			image.blit_rect(atlas, texture.region, texture.margin.position)
			image.save_png(out + "/" + name.replace("/", "_") + "_" + str(i) + ".png")
		summary[name] = {"frames": count, "speed": frames.get_animation_speed(name), "loop": frames.get_animation_loop(name)}
	print("ANIMATIONS " + JSON.print(summary))
	quit()
